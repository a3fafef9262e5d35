#pragma once
// Where the stand-ins of tools/ are: the one for a user's command file and those for the Oracle
// client's export and import programs (the settings each reads are in its header).
#include <string>

namespace testsupport {

inline const std::string kFakeCmd = ORASCHEME_SOURCE_DIR "/tools/fake_cmd.sh";
inline const std::string kFakeExp = ORASCHEME_SOURCE_DIR "/tools/fake_exp.sh";
inline const std::string kFakeImp = ORASCHEME_SOURCE_DIR "/tools/fake_imp.sh";

}  // namespace testsupport
