// The process's standard descriptors and outputs as zelkor-cli needs them to tell the truth:
// each of 0, 1 and 2 names what it was started with or /dev/null, a closed pipe is an error
// of a write instead of the end of the process, and an output that was lost is found out.
#pragma once

#include <optional>

#include "app/cli/cli_message.h"

namespace zelkor::cli {

// Opens /dev/null on any of descriptors 0, 1 and 2 that was closed at the start, before
// anything else opens a file: otherwise the next file opened takes its number, and the
// operator's input or the results would be that file. A closed input then reads as the end of
// input; a closed output is opened for reading only, so that results written to it are found
// lost, while a command that writes nothing there is not troubled.
void OpenClosedStandardDescriptors();

// A write to a pipe whose reader has gone fails with EPIPE, which the writer reports, instead
// of ending the process between a chip's programming and its log line.
void IgnoreBrokenPipes();

// As coreutils' close_stdout: everything written to standard output is flushed and a copy
// of its descriptor closed, and why is given when any of it could not be written.
std::optional<CliMessage> StandardOutputFault();

}  // namespace zelkor::cli
