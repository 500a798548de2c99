#pragma once
// FASTA records between files and the record state. The clean-up (menu key 1)
// reads a record as exactly a header and one sequence line (CharMode); every
// other operation reads all sequence lines up to the next header (LineMode).
// No bases are lost: lines are kept whole and SeqBuf grows.

#include <cstdint>

#include "platform/text_file.h"
#include "shell/run_state.h"

namespace norva {

constexpr std::size_t kHeaderMax = 80;
constexpr std::size_t kLineMax = 255;

// Reads lines until one starting with ">" and puts it, cut to 80, into
// NextHeader. Returns false when the input holds no header line (the file is
// then at its end).
bool PrimeFastaInput(RunState& s, InputFile& F);
void ReadFastaRecord(RunState& s, InputFile& F);
// Writes CurHeader, then SeqBuf[From..Till] in lines of 60.
void WriteFastaRecord(const RunState& s, int32_t From, int32_t Till, OutputFile& F);

}  // namespace norva
