// orascheme: the Oracle backup scheme manager.
#include <cstdio>
#include <string>

#include "foundation/files/ProgramFiles.h"
#include "foundation/startup/OlvStartup.h"
#include "platform/BuildInfo.h"
#include "platform/TerminationSignals.h"
#ifdef ORASCHEME_WITH_GUI
#include "app/gui/GuiMain.h"
#endif

int main(int argc, char** argv) {
  // A write past the file-size limit is a failed save, not the end of the program.
  plat::IgnoreFileSizeSignal();
  olv::StartUp(argc, argv);
  // No place of the user's own for the files: said here, where a service's log sees it, and the
  // window side shows it too; nothing starts.
  const std::string refusal = olv::ProgramFilesRefusal();
  if (!refusal.empty()) std::fprintf(stderr, "%s\n", refusal.c_str());
#ifdef ORASCHEME_WITH_GUI
  return sch::RunMainWindow(argc, argv);
#else
  if (!refusal.empty()) return 1;
  std::printf("%s %s\n", plat::ProgramName().c_str(), plat::ProgramVersion().c_str());
  std::printf("This build has no window side (configured without ORASCHEME_GUI).\n");
  return 0;
#endif
}
