#include "app/main/stored_appearance.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <array>
#include <exception>
#include <optional>

#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "engine/table/easy_table.h"

namespace hv {

namespace {

constexpr qint64 kColorNone = 0x1FFFFFFF;
constexpr qint64 kColorDefault = 0x20000000;

struct TSystemColor {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// The palette colour standing in for each system colour number (index = low byte); nullopt
// for numbers the platform does not define.
std::optional<TSystemColor> SystemColor(int index) {
  using P = QPalette;
  static constexpr std::array<std::optional<TSystemColor>, 31> kColors = {{
      TSystemColor{P::Active, P::Button},           // 0 scroll bar
      TSystemColor{P::Active, P::Dark},             // 1 desktop
      TSystemColor{P::Active, P::Highlight},        // 2 active caption
      TSystemColor{P::Inactive, P::Mid},            // 3 inactive caption
      TSystemColor{P::Active, P::Window},           // 4 menu
      TSystemColor{P::Active, P::Base},             // 5 window background
      TSystemColor{P::Active, P::Shadow},           // 6 window frame
      TSystemColor{P::Active, P::WindowText},       // 7 menu text
      TSystemColor{P::Active, P::Text},             // 8 window text
      TSystemColor{P::Active, P::HighlightedText},  // 9 caption text
      TSystemColor{P::Active, P::Button},           // 10 active border
      TSystemColor{P::Inactive, P::Button},         // 11 inactive border
      TSystemColor{P::Active, P::Mid},              // 12 application work space
      TSystemColor{P::Active, P::Highlight},        // 13 highlight
      TSystemColor{P::Active, P::HighlightedText},  // 14 highlighted text
      TSystemColor{P::Active, P::Button},           // 15 button face
      TSystemColor{P::Active, P::Dark},             // 16 button shadow
      TSystemColor{P::Disabled, P::Text},           // 17 grey text
      TSystemColor{P::Active, P::ButtonText},       // 18 button text
      TSystemColor{P::Disabled, P::WindowText},     // 19 inactive caption text
      TSystemColor{P::Active, P::Light},            // 20 button highlight
      TSystemColor{P::Active, P::Shadow},           // 21 3D dark shadow
      TSystemColor{P::Active, P::Midlight},         // 22 3D light
      TSystemColor{P::Active, P::ToolTipText},      // 23 info text
      TSystemColor{P::Active, P::ToolTipBase},      // 24 info background
      std::nullopt,                                 // 25 (not defined)
      TSystemColor{P::Active, P::Link},             // 26 hot light
      TSystemColor{P::Active, P::Highlight},        // 27 gradient active caption
      TSystemColor{P::Inactive, P::Mid},            // 28 gradient inactive caption
      TSystemColor{P::Active, P::Highlight},        // 29 menu highlight
      TSystemColor{P::Active, P::Window},           // 30 menu bar
  }};
  if (index < 0 || index >= static_cast<int>(kColors.size())) return std::nullopt;
  return kColors[static_cast<size_t>(index)];
}

QColor VariantColor(const QVariant& value, const QPalette& palette) {
  if (value.isNull()) return {};
  bool ok = false;
  const qint64 number = value.toLongLong(&ok);
  return ok ? StoredColor(number, palette) : QColor();
}

void SetFontName(QWidget& widget, const QString& name) {
  if (name.trimmed().isEmpty()) return;
  QFont font = widget.font();
  font.setFamilies({name});
  widget.setFont(font);
}

}  // namespace

QColor StoredColor(qint64 value, const QPalette& palette) {
  // Colour numbers are 32 bits; a field may hand them over sign-extended or not.
  const auto bits = static_cast<quint32>(value & 0xFFFFFFFF);
  if (bits & 0x80000000u) {
    const std::optional<TSystemColor> system = SystemColor(static_cast<int>(bits & 0xFF));
    return system ? palette.color(system->group, system->role) : QColor();
  }
  if (bits == kColorNone || bits == kColorDefault) return {};
  // Plain colours; the top byte (0x01 palette index, 0x02 palette-relative) leaves the
  // colour itself in the low three bytes.
  if ((bits >> 24) > 0x02) return {};
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                static_cast<int>((bits >> 16) & 0xFF));
}

const TAppearanceRow* TStoredAppearance::Row(int id) const {
  const auto it = Rows.find(id);
  return it == Rows.end() ? nullptr : &it->second;
}

TStoredAppearance ReadStoredAppearance(CatalogueTable& options) {
  TStoredAppearance appearance;
  for (int id : {kPcListAppearance, kOwnListAppearance, kPcTextAppearance, kWalkTextAppearance,
                 kOwnTextAppearance}) {
    if (!options.Locate(id)) continue;
    appearance.Rows[id] = {options.FieldValue("fontname").toString(),
                           options.FieldValue("fontcolor"), options.FieldValue("color")};
  }
  if (options.Locate(kSkinAppearance)) {
    const QVariant skin = options.FieldValue("color");
    if (!skin.isNull()) appearance.SkinNumber = skin.toInt();
  }
  return appearance;
}

std::optional<TStoredAppearance> ReadCatalogueAppearance(CatalogueOpener& opener) {
  auto* catalogue = dynamic_cast<CatalogueDatasets*>(&opener);
  if (catalogue == nullptr) return std::nullopt;
  TEasyTable* options = catalogue->Table("options");
  if (options == nullptr || !options->Active()) return std::nullopt;
  try {
    DatasetRowSource table(*options);
    return ReadStoredAppearance(table);
  } catch (const std::exception& e) {
    qWarning("Reading the stored appearance failed: %s", e.what());
    return std::nullopt;
  }
}

void ApplyListAppearance(QAbstractItemView& list, const TAppearanceRow& row) {
  SetFontName(list, row.FontName);
  QPalette palette = list.palette();
  const QColor text = VariantColor(row.FontColor, palette);
  if (text.isValid()) palette.setColor(QPalette::Text, text);
  list.setPalette(palette);
}

void ApplyTextAppearance(QPlainTextEdit& text, const TAppearanceRow& row) {
  SetFontName(text, row.FontName);
  QPalette palette = text.palette();
  const QColor foreground = VariantColor(row.FontColor, palette);
  const QColor background = VariantColor(row.Color, palette);
  if (foreground.isValid()) palette.setColor(QPalette::Text, foreground);
  if (background.isValid()) palette.setColor(QPalette::Base, background);
  text.setPalette(palette);
}

}  // namespace hv
