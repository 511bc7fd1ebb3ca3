/*
 * Builds the footer as a list of lines whose source line carries the given year, left for the
 * caller to join.
 */
#include "app/main/text_footer.h"

#include "app/main/shell_open.h"

namespace hv {

QStringList TextFooterLines(int year) {
  const QString rule(34, QLatin1Char('_'));
  return {QStringLiteral(" "),
          rule,
          QStringLiteral(" "),
          QStringLiteral("Taken from HintVault-DataBase %1").arg(year),
          QString::fromLatin1(kProductSite),
          rule};
}

}  // namespace hv
