// The footer appended to a saved, printed or sent entry: a line holding one blank, 34
// underscores, a line holding one blank, "Taken from HintVault-DataBase " and the year, the
// product's web address and 34 underscores.
#pragma once

#include <QStringList>

namespace hv {

QStringList TextFooterLines(int year);

}  // namespace hv
