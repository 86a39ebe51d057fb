#pragma once

#include <QString>

// Where the client keeps the files it makes itself (recordings, snapshots): in a folder
// beside the executable, unless that folder cannot be written there (a root-owned
// installation run by an ordinary user, a read-only medium); then in the user's own data
// folder (QStandardPaths::AppLocalDataLocation: ~/.local/share/<program> on Linux, or
// under $XDG_DATA_HOME), which its user can write. Asking creates no folder.
class LocalSaveFolder
{
public:
    // The folder `relative` (such as "record/video") under the executable's folder where it
    // is, or can be made, a writable folder; else under the user's data folder where that
    // can; else the last of them tried (the user's, where there is one), where saving then
    // fails and says so, naming the folder that refused it last.
    static QString folder(const QString &relative);

    // Whether path is a folder that can be written, or could be made as one: the nearest
    // part of it that exists is a folder this process may write into.
    static bool canHold(const QString &path);

    static QString applicationBase();
    static QString userBase();
};
