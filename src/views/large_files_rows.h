#pragma once

#include "scan/scan_records.h"

#include <string>

// What a row of the Large Files table shows. Pure.

// The path as the table's first column shows it: at most 70 bytes, its end kept.
std::string largeFilePathText(const std::string& path);

// The category column's text: "Application", "Media", "Document", "Junk", or
// "Other" for Other and any value outside 0..4.
const char* largeFileCategoryText(CategoryId category);
