#pragma once

#include "scan/scan_records.h"

// What a row of the Large Files table shows. Pure.

// The category column's text: "Application", "Media", "Document", "Junk", or
// "Other" for Other and any value outside 0..4.
const char* largeFileCategoryText(CategoryId category);
