// Set-up of the two logs.
#pragma once

// Creates dir and its parents; false when that fails.
bool CreateLogDirectory(const char* dir);
