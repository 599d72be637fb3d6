#pragma once

#include <QString>

#include "data/exchange/exchange_formats.h"

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::exchange {

// Why a file could not be read, in the user's language: what follows "Could not read the file: ".
QString exchangeErrorText(const l10n::AppLocalizations &l, const kelvara::exchange::ExchangeFormatError &error);

} // namespace kelvara::ui::exchange
