// Statements of the title search box and the console page's platform list.
//
// The title search narrows a page's list to the titles that contain the typed text: the
// page's list query gets a new statement and is reopened, the list stays bound to it.
//
//   TitleSearchStatement(ViewCode::PcCheats, "age", kAllSystems)
//     -> {"Cheatsql", "Select * from cheat where upper(titel) like upper('%age%')  order by titel"}
//
// The typed text and the platform caption are put into string literals with every single
// quote doubled, so "Assassin's Creed" finds that title and no text can end the literal early
// or add to the statement; "%" and "_" keep acting as the LIKE wildcards.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/view_code.h"

namespace hv {

// The platform list's first entry, and the selected platform at start-up and after Clear.
inline constexpr char kAllSystems[] = "All Systems";

// A list query and the statement it is reopened with.
struct TListStatement {
  const char* query;  // "Cheatsql", "walk1", "konsole1", "ownsql" or "linksql"
  QString sql;
};

// `text` ready to stand between the quotes of an SQL string literal: each ' becomes ''.
QString SqlStringBody(const QString& text);

// The title search of `view` for `text` (the console page also by `platform`); nullopt on the
// search engine page, which has no title search.
std::optional<TListStatement> TitleSearchStatement(ViewCode view, const QString& text,
                                                   const QString& platform);
// The statement Clear puts back on `view`; nullopt on the search engine page.
std::optional<TListStatement> ClearStatement(ViewCode view);
// The console list's statement after a click on the platform entry `caption`.
TListStatement PlatformStatement(const QString& caption);

// The platform list's entries: "All Systems", then the console systems in catalogue order.
QStringList PlatformEntries();

}  // namespace hv
