#pragma once
// The tester's version, and the date it was built (the configure step's date, or
// SOURCE_DATE_EPOCH's for a reproducible build).
const char* TesterVersion();
const char* TesterBuildDate();
