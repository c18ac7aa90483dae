#pragma once
// The data folder holds the couple's chat, letters and pairings: only the relay's own user may
// read it, whatever the folder's mode before and whatever the process's umask.
#include <string>

#include "base/expected.h"

namespace nookling::relay {

// Makes the folder when missing, sets it to 0700 and the database file with the files SQLite
// keeps beside it to 0600, creating the database file so. SQLite gives the log and index files
// it makes later the database file's mode.
Status make_data_folder_private(const std::string& data_dir, const std::string& database_file);

}  // namespace nookling::relay
