#pragma once
// Whether a folder may hold the user's own files: the scheme file the program loads and runs,
// its settings, its runs' work files. Nobody else may place a file there or put another folder in
// its place, or the program would load and run what they planted:
// - the folder belongs to the user and neither its group nor others may write in it (its group
//   may when the group is the user's own private group: named as the user, the user's primary
//   group, no other member listed);
// - every folder above it belongs to the user or to root, and others (or a group not the user's
//   own) may write in it only when it is sticky, as /tmp is: there nobody may rename or remove an
//   entry that is not theirs, so the user's folder below stays the user's;
// - a link on the way belongs to the user or to root, and the folders it leads to are judged by
//   the same rules: both the path as given and the real path are examined.
// The rules read the mode bits, as the system applies them to everyone but root; access control
// lists are not read.
//
// A folder not there yet is made with mode 0700, with its missing parents, once what exists
// above it passes; then it is examined once more, so one that someone else made first meanwhile
// is refused. May be called from any thread.
#include <string>

namespace plat {

// Why folder (an absolute path) may not hold the user's files: a text naming the folder at fault
// and what is wrong with it. Empty when it may. With create, the missing folders are made first;
// without, a missing folder passes when what exists above it does.
std::string OwnFolderRefusal(const std::string& folder, bool create);

}  // namespace plat
