#pragma once
// zorva-cli's standard input and output where systems differ: the input read with the
// quit signals watched alongside, a wait for output that takes no more now, and the
// streams made ready for lines of bytes.
#include <cstddef>
#include <cstdint>

class TQuitSignalPipe;

// Before anything is read or written: a reader that went away is a failed write, never
// the end of the process, and lines go out as bytes, with no newline translation.
void PrepareStandardStreams();

// Bytes read (> 0); 0 at the end of the input (or a failed read, which ends it too); -1
// when nothing came yet (a quit signal may have: the caller looks); -2 when the wait
// itself failed.
long ReadStandardInput(char* buffer, size_t size, const TQuitSignalPipe& signals);

// Until fd takes more, or a quit signal comes.
void WaitUntilWritable(int fd);

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;
// The bytes written (>= 0), -1 on failure (errno says why).
long WriteToStream(int fd, const char* data, size_t size);
// Where a regular file is written next; -1 for a pipe or a terminal.
int64_t StreamOffset(int fd);
// A regular file cut back to size bytes.
void CutStreamBack(int fd, int64_t size);
