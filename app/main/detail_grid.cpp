/*
 * Builds and fills the six-column detail grids, with the bold headers of DetailGridHeaders in row
 * 0 and the texts of DetailGridValues in row 1. SetDetailGridValues writes into the row-1 items
 * that MakeDetailGrid created, so a grid must come from MakeDetailGrid before it is filled.
 */
#include "app/main/detail_grid.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include "app/main/row_source_model.h"

namespace hv {

QStringList DetailGridHeaders() {
  return {"Cheat Date", "Last Update", "Last Edit", "Note", "File", "Pic"};
}

QStringList DetailGridValues(const std::function<QVariant(std::string_view)>& field) {
  // Empty display text, as for a missing date, becomes the placeholder. The other four fields
  // simply stay empty when their value is empty.
  auto date_or = [&](std::string_view name, const char* empty) {
    const QString text = DisplayText(field(name));
    return text.isEmpty() ? QString::fromLatin1(empty) : text;
  };
  return {DisplayText(field("ADate")),    date_or("UDate", "NoUpdate"),
          date_or("EDate", "Noedit"),     DisplayText(field("Noteflag")),
          DisplayText(field("Fileflag")), DisplayText(field("Graphicflag"))};
}

namespace {

// Paints the header row (row 0) in the grid's button colours as they are when it paints, so
// that it follows the skin.
class THeaderRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() != 0) return;
    option->backgroundBrush = option->palette.button();
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::ButtonText));
  }
};

}  // namespace

QTableWidget* MakeDetailGrid(const QString& name, QWidget* parent) {
  auto* grid = new QTableWidget(2, 6, parent);
  grid->setObjectName(name);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  grid->setFocusPolicy(Qt::NoFocus);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Two rows of 22 pixels plus the frame on both sides, with the scroll bars off, so the grid
  // shows exactly its two rows. A frame width of 1 gives 46.
  grid->setFixedHeight(2 * 22 + 2 * grid->frameWidth());
  grid->setItemDelegate(new THeaderRowDelegate(grid));
  const QStringList headers = DetailGridHeaders();
  for (int c = 0; c < 6; ++c) {
    auto* header = new QTableWidgetItem(headers[c]);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    grid->setItem(0, c, header);
    grid->setItem(1, c, new QTableWidgetItem);
  }
  return grid;
}

void SetDetailGridValues(QTableWidget* grid, const QStringList& values) {
  // Columns past the end of `values` are emptied. An empty list, as ClearDetailGridValues passes,
  // blanks all six; a short list blanks the rest.
  for (int c = 0; c < 6; ++c) grid->item(1, c)->setText(c < values.size() ? values[c] : QString());
}

void ClearDetailGridValues(QTableWidget* grid) {
  SetDetailGridValues(grid, {});
}

}  // namespace hv
