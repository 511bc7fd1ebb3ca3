/*
 * Builds the SQL that each page's list query is reopened with: a title filter for the search box,
 * the unfiltered statement for Clear and a platform filter for the console list, plus the platform
 * list's entries. Every caller-supplied text passes through SqlStringBody before it is placed
 * between quotes. Each switch maps a view to the query name and table it owns, and the search
 * engine view gets nullopt from both.
 */
#include "app/main/title_search.h"

#include "app/catalogue/catalogue_schema.h"

namespace hv {

QString SqlStringBody(const QString& text) {
  QString body = text;
  // Doubling is SQL's escape for a quote inside a literal: Assassin's becomes Assassin''s, which
  // the database reads back as one quote.
  body.replace(QLatin1Char('\''), QLatin1String("''"));
  return body;
}

std::optional<TListStatement> TitleSearchStatement(ViewCode view, const QString& text,
                                                   const QString& platform) {
  // upper() on both sides makes the match case-insensitive, and the % on either side lets the text
  // match anywhere in the title. The trailing space lets the console case append "and system"
  // directly.
  const QString like =
      QStringLiteral("upper(titel) like upper('%") + SqlStringBody(text) + QStringLiteral("%') ");
  switch (view) {
    case ViewCode::PcCheats:
      return TListStatement{"Cheatsql", QStringLiteral("Select * from cheat where ") + like +
                                            QStringLiteral(" order by titel")};
    case ViewCode::PcWalkthrough:
      return TListStatement{"walk1", QStringLiteral("Select * from walk where ") + like +
                                         QStringLiteral(" order by titel")};
    case ViewCode::Links:
      return TListStatement{"linksql", QStringLiteral("Select * from urlman where ") + like +
                                           QStringLiteral("  order by titel")};
    case ViewCode::Console:
      // With All Systems chosen, the console search skips the system condition. Any other caption
      // also restricts the hits to that system.
      if (platform == QLatin1String(kAllSystems)) {
        return TListStatement{"konsole1", QStringLiteral("Select * from Konsole where ") + like +
                                              QStringLiteral("  order by titel")};
      }
      return TListStatement{"konsole1", QStringLiteral("Select * from Konsole where ") + like +
                                            QStringLiteral("and system = '") +
                                            SqlStringBody(platform) +
                                            QStringLiteral("' order by titel")};
    case ViewCode::OwnBase:
      return TListStatement{"ownsql", QStringLiteral("Select * from own where ") + like +
                                          QStringLiteral("  order by titel")};
    case ViewCode::SearchEngine:
      break;
  }
  return std::nullopt;
}

std::optional<TListStatement> ClearStatement(ViewCode view) {
  switch (view) {
    case ViewCode::PcCheats:
      return TListStatement{"Cheatsql", QStringLiteral("Select * from cheat order by titel")};
    case ViewCode::PcWalkthrough:
      return TListStatement{"walk1", QStringLiteral("Select * from walk order by titel")};
    case ViewCode::Links:
      return TListStatement{"linksql", QStringLiteral("Select * from urlman order by titel")};
    case ViewCode::Console:
      return TListStatement{"konsole1", QStringLiteral("Select * from Konsole order by titel")};
    case ViewCode::OwnBase:
      return TListStatement{"ownsql", QStringLiteral("Select * from own order by titel")};
    case ViewCode::SearchEngine:
      break;
  }
  return std::nullopt;
}

TListStatement PlatformStatement(const QString& caption) {
  // The caption is compared unescaped, so only the exact All Systems text lists every system.
  if (caption == QLatin1String(kAllSystems))
    return {"konsole1", QStringLiteral("Select * from konsole order by titel")};
  return {"konsole1", QStringLiteral("Select * from konsole where system = '") +
                          SqlStringBody(caption) + QStringLiteral("' order by titel")};
}

QStringList PlatformEntries() {
  QStringList entries{QLatin1String(kAllSystems)};
  for (const std::string_view system : ConsoleSystems())
    entries << QString::fromUtf8(system.data(), static_cast<qsizetype>(system.size()));
  return entries;
}

}  // namespace hv
