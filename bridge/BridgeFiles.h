#pragma once
// FTDI's D2XX library on this system: the plain file first, the lin_ one only when the
// first cannot be loaded at all.
extern const char* const kD2xxFile;
extern const char* const kD2xxPrefixedFile;
