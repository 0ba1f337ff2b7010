// Reading a file the program puts something back from (a key's backup, a
// start-type file), refused before a byte is read when it is larger than
// RESTORE_FILE_MAX_BYTES.
#pragma once

#include "registry_data/errors.h"

#include <string>

// The file is larger than a file to put back may be; the message says the limit.
class FileTooLarge : public AppError {
  public:
    using AppError::AppError;
};

// Every byte of the file. Throws FileTooLarge (also when the file grows past
// the limit while it is read) and SystemError when it cannot be opened or read.
std::string read_file_to_put_back(const std::wstring& file);
