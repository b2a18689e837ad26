#pragma once
// Says on standard error, before a payment into an ISA is saved, each limit
// it would take its holder past. A warning only: the payment is still made.
#include "cli/app.h"
#include "ledger/tax_isa.h"

namespace hb::cli {

void warn_isa_payment(Context& ctx, const ledger::IsaPayment& payment);

}  // namespace hb::cli
