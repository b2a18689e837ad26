// hearthbook-cli-pdf: hearthbook-cli with the Reports screen's PDF writer,
// which the tool runs in its place for `report ... --pdf FILE`.
#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "export/report_pdf.h"
#include "export/write_file.h"
#include "ledger/error.h"

namespace {

// The Reports screen's PDF document, written whole to the file (replacing it).
void write_pdf(const hb::ledger::reports::DrawPlan& plan, std::string_view label, const std::string& path,
               const std::filesystem::path& ledger, std::ostream& out) {
  const auto pdf = hb::exports::report_export_pdf_headless(plan, label);
  if (!pdf) throw hb::ledger::Error("The PDF could not be produced, so nothing was saved.");
  const auto size = hb::exports::write_replacing(path, *pdf, ledger);
  out << "Saved " << size << " bytes to " << path << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return hb::cli::run(args, std::cout, std::cerr, write_pdf);
}
