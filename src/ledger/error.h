#pragma once
// The one refusal type of the ledger core. what() is the message shown to the
// user unchanged, so it is worded for people, not for logs.
#include <stdexcept>
#include <string>

namespace hb::ledger {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace hb::ledger
