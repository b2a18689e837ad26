#pragma once
// Shared by the whole-process cases of hearthbook-cli: starting a program,
// and reading the figures it and the sqlite3 shell print.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cases.h"

namespace hb::bench {

// Runs argv to the end and returns what it printed; throws when it fails.
// Without `capture` the output is thrown away.
std::string run_program(const std::vector<std::string>& args, bool capture);
std::filesystem::path cli_path();

using Figures = std::vector<std::int64_t>;

// Every amount printed as money ("£1,234.56", "-£0.05"), in pence.
Figures money_in(const std::string& text);
// The whole numbers under these keys of a JSON text.
Figures json_numbers(const std::string& text, const std::vector<std::string>& keys);
// The whole numbers in these columns of the sqlite3 shell's list output.
Figures columns_of(const std::string& text, const std::vector<int>& columns);
// Empty when both print the same figures (in any order), else what differs.
std::string compare(Figures ours, Figures floor);

// "hearthbook-cli --ledger FILE" followed by args.
std::vector<std::string> with_ledger(Env& e, std::vector<std::string> args);
// The sqlite3 shell reading the same file.
std::vector<std::string> sqlite(Env& e, const std::string& sql);
// Untimed, before a case: the tool has verified this ledger once (as any
// earlier command on it would have), so the timing is of the command itself.
void verified(Env& e);

// The listings (imports, rules, backups), the journal export and a statement preview.
std::vector<Case> cli_list_cases();

}  // namespace hb::bench
