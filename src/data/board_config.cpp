/*
 * Answers where the board's files lie from the one global configuration record, read anew at each
 * call.
 */
#include "data/board_config.h"

ConfigRecord configRecord;

std::string DataPath() { return ConfigString(configRecord, kDataPathOffset); }

std::string DefaultAreaPath() { return ConfigString(configRecord, kDefaultAreaPathOffset); }

std::string HostFileName(const std::string& name) { return (DataPath() + name).substr(0, 255); }
