/*
 * Keeps one process-wide skin state, the loaded skin number and whether skinning is on, and shows
 * it through Apply, which sets or clears the application style sheet and palette. The constructor
 * picks the unskinned palette from the desktop hints once and installs a proxy style that tags
 * widgets with "hvSkinned", which every rule of the generated sheet requires. The setters clear
 * applied_ only when the state really changes, and Apply returns at once while applied_ is set. An
 * owner-tagged restore hook runs around sheet changes.
 */
#include "app/main/skin_engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QWidget>

namespace hv {

namespace {

// Both names must match the attribute that SkinStyleSheet puts in its selectors and the property
// that SetUnskinned sets.
constexpr char kSkinnedProperty[] = "hvSkinned";
constexpr char kUnskinnedProperty[] = "hvUnskinned";

// The application's style with one addition: every widget it polishes is marked for the
// skin's rules unless it was marked unskinned. The style sheet's style polishes through its
// base style before it matches its rules, so the mark is in place when they are matched.
class TSkinBaseStyle final : public QProxyStyle {
 public:
  explicit TSkinBaseStyle(const QString& key) : QProxyStyle(key) {}

  void polish(QWidget* widget) override {
    // A widget never marked has no "hvUnskinned" property; the invalid QVariant reads as false, so
    // such a widget counts as skinned.
    const bool skinned = !widget->property(kUnskinnedProperty).toBool();
    const QVariant current = widget->property(kSkinnedProperty);
    // Writes only when the mark is missing or differs, so repolishing leaves an unchanged property
    // alone.
    if (!current.isValid() || current.toBool() != skinned)
      widget->setProperty(kSkinnedProperty, skinned);
    QProxyStyle::polish(widget);
  }
  using QProxyStyle::polish;
};

bool IsDark(const QColor& color) {
  // Lightness runs from 0 to 255, and an invalid colour counts as light; a window of 0x353535 has
  // lightness 53 and is dark.
  return color.isValid() && color.lightness() < 128;
}

bool SettingIsTrue(const QString& value) {
  const QString v = value.trimmed().toLower();
  // The value is trimmed and case-folded, so " True " passes, while "0", "false" and an empty
  // value do not.
  return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

bool ThemeNameIsDark(QString name) {
  name = name.trimmed().toLower();
  // Matches a dark suffix after any of the three separators, so "Adwaita:dark" and "Adwaita-dark"
  // are dark and plain "Adwaita" is not.
  return name.endsWith(QLatin1String("-dark")) || name.endsWith(QLatin1String(":dark")) ||
         name.endsWith(QLatin1String("_dark"));
}

}  // namespace

TSkinEngine& TSkinEngine::Instance() {
  // Built on the first call; the constructor reads the application's palette and style, so that
  // call belongs after the QApplication exists.
  static TSkinEngine engine;
  return engine;
}

TSkinEngine::TSkinEngine() {
  const QPalette desktop = QApplication::palette();
  TDesktopHints hints = ReadDesktopHints();
  hints.WindowColor = desktop.color(QPalette::Window);
  // The dark palette replaces the desktop's only when the desktop asks for dark while its own
  // window colour is light, for example GTK_THEME "Adwaita:dark" with a light window; a desktop
  // palette that is already dark is kept as it is.
  platform_palette_ =
      DesktopPrefersDark(hints) && !IsDark(hints.WindowColor) ? DarkPlatformPalette() : desktop;
  // Installs the marking style only once, wrapping the current style by its name; QApplication
  // takes ownership of the new style.
  if (dynamic_cast<TSkinBaseStyle*>(QApplication::style()) == nullptr)
    QApplication::setStyle(new TSkinBaseStyle(QApplication::style()->name()));
}

const TSkinPalette& TSkinEngine::Skin() const {
  const TSkinPalette* skin = SkinPalette(loaded_);
  // kBuiltInSkin, and any number that SkinPalette rejects, fall back to the default palette.
  return skin ? *skin : DefaultSkinPalette();
}

bool TSkinEngine::LoadSkin(int number) {
  if (SkinPalette(number) == nullptr) return false;
  // applied_ is cleared only on a real change, so loading the skin already shown makes Apply
  // return at once.
  if (number != loaded_) applied_ = false;
  loaded_ = number;
  Apply();
  return true;
}

void TSkinEngine::LoadDefaultSkin() {
  if (loaded_ != kBuiltInSkin) applied_ = false;
  loaded_ = kBuiltInSkin;
  Apply();
}

void TSkinEngine::SetActive(bool on) {
  if (on != active_) applied_ = false;
  active_ = on;
  Apply();
}

void TSkinEngine::Reapply() {
  applied_ = false;
  // Forces the slow path even while a sheet is on, so the hook runs again with both false and
  // true.
  Apply(true);
}

void TSkinEngine::SetRestoreHook(const void* owner, std::function<void(bool)> hook) {
  hook_owner_ = owner;
  restore_hook_ = std::move(hook);
}

void TSkinEngine::ClearRestoreHook(const void* owner) {
  if (hook_owner_ != owner) return;
  hook_owner_ = nullptr;
  restore_hook_ = nullptr;
}

void TSkinEngine::Apply(bool from_plain) {
  if (applied_) return;
  applied_ = true;
  // From one skin to another the new sheet takes over what the old one kept: one pass over
  // the widgets instead of two.
  if (active_ && !from_plain && !qApp->styleSheet().isEmpty()) {
    // The restore hook is not called on this skin-to-skin path.
    qApp->setStyleSheet(SkinStyleSheet(Skin()));
    return;
  }
  // A sheet keeps the fonts and palettes widgets had when it came and gives them back when
  // it goes: take it away before widgets get their own, then put the new one on.
  if (!qApp->styleSheet().isEmpty()) qApp->setStyleSheet(QString());
  // Every slow path resets the application palette to the unskinned one before the hook runs.
  QApplication::setPalette(platform_palette_);
  if (restore_hook_) restore_hook_(false);
  if (!active_) return;
  qApp->setStyleSheet(SkinStyleSheet(Skin()));
  if (restore_hook_) restore_hook_(true);
}

void SetUnskinned(QWidget& widget, bool unskinned) {
  widget.setProperty(kUnskinnedProperty, unskinned);
  QStyle* style = widget.style();
  // Unpolishing and polishing again makes TSkinBaseStyle::polish reread the property and the sheet
  // match the widget anew; update then repaints it.
  style->unpolish(&widget);
  style->polish(&widget);
  widget.update();
}

bool DesktopPrefersDark(const TDesktopHints& hints) {
  if (IsDark(hints.WindowColor)) return true;
  if (ThemeNameIsDark(hints.GtkTheme)) return true;
  bool in_settings = false;
  // Reads the text as an ini file: each section header switches in_settings, and only keys in the
  // [Settings] section, matched case-insensitively, are considered.
  for (const QString& raw : hints.GtkSettings.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      in_settings = line.compare(QLatin1String("[Settings]"), Qt::CaseInsensitive) == 0;
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Comment lines, lines without "=" and everything outside [Settings] are skipped.
    if (!in_settings || eq < 0 || line.startsWith(QLatin1Char('#'))) continue;
    const QString key = line.left(eq).trimmed().toLower();
    // Everything after the first "=" is the value: "gtk-application-prefer-dark-theme = 1" gives
    // that key and the value " 1", which SettingIsTrue accepts.
    const QString value = line.mid(eq + 1);
    if (key == QLatin1String("gtk-application-prefer-dark-theme") && SettingIsTrue(value))
      return true;
    if (key == QLatin1String("gtk-theme-name") && ThemeNameIsDark(value)) return true;
  }
  return false;
}

TDesktopHints ReadDesktopHints() {
  TDesktopHints hints;
  hints.WindowColor = QApplication::palette().color(QPalette::Window);
  hints.GtkTheme = qEnvironmentVariable("GTK_THEME");
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // A missing or unreadable file leaves GtkSettings empty, which DesktopPrefersDark treats as no
  // hint.
  QFile settings(QDir(config).filePath(QStringLiteral("gtk-3.0/settings.ini")));
  // A settings file is a few lines; anything longer is not one.
  if (settings.open(QIODevice::ReadOnly) && settings.size() < 64 * 1024)
    hints.GtkSettings = QString::fromUtf8(settings.readAll());
  return hints;
}

QPalette DarkPlatformPalette() {
  const QColor window(0x35, 0x35, 0x35);
  const QColor text(0xE8, 0xE8, 0xE8);
  const QColor base(0x24, 0x24, 0x24);
  const QColor disabled(0x80, 0x80, 0x80);
  // QPalette(window) derives every role from that one colour; the calls below then override most
  // roles in all colour groups.
  QPalette p(window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, QColor(0x6A, 0xB0, 0xF5));
  p.setColor(QPalette::Highlight, QColor(0x2F, 0x6E, 0xBA));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
  p.setColor(QPalette::Midlight, QColor(0x42, 0x42, 0x42));
  p.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
  p.setColor(QPalette::Dark, QColor(0x1E, 0x1E, 0x1E));
  p.setColor(QPalette::Shadow, Qt::black);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  return p;
}

}  // namespace hv
