// The detail grids of the PC and walkthrough pages (mGrid1, mgrid2): six columns, the headers
// in the first row and the values of the selected entry in the second.
#pragma once

#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <string_view>

namespace hv {

// "Cheat Date", "Last Update", "Last Edit", "Note", "File", "Pic".
QStringList DetailGridHeaders();

// The values row of an entry whose fields `field` reads: ADate, UDate ("NoUpdate" when
// empty) and EDate ("Noedit" when empty) as short dates, then Noteflag, Fileflag and
// Graphicflag as stored.
QStringList DetailGridValues(const std::function<QVariant(std::string_view)>& field);

// A two-row grid with the headers set and an empty values row.
QTableWidget* MakeDetailGrid(const QString& name, QWidget* parent);
void SetDetailGridValues(QTableWidget* grid, const QStringList& values);
// Empties the values row.
void ClearDetailGridValues(QTableWidget* grid);

}  // namespace hv
