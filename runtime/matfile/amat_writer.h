// Writing matrices: opening an output (a named file or standard output) with
// its class matrix, the writers of whole matrices chosen by format and type,
// and the one-call writers of whole files.
//
// Every operation returns 0, or 1 with the description in messageBuffer.
// Each matrix written is flushed and checked, so that a write failure that
// the stream's buffer would hide until later is reported by the write that
// caused it.
#pragma once

#include <cstdio>

#include "amat_records.h"

// Opens fileName for writing (null or empty: standard output), in binary
// mode for any format but textFormat, and writes its head: "#1\n" in text
// files, then, when className is given, the class matrix "Aclass" (class
// name, version or " ", description or " ", and in binary files "binTrans"
// or "binNormal" as bstruct says), always untransposed. bstruct applies to
// the binary matrices written after it.
int amatPutOpen(const char* fileName, int format, int bstruct, const char* className,
                const char* version, const char* description, AmatOutput* out);

// Closes the stream (standard output is flushed, never closed) and releases
// the record's texts. A closed record may be closed again.
void amatPutClose(AmatOutput* out);

// Makes out a text output on a stream already open; nothing is written. The
// name is copied; the stream is closed by amatPutClose.
void amatPutAttach(std::FILE* stream, const char* name, AmatOutput* out);

// One matrix, by format and type. Char rows of binary files are padded with
// pad (" " for amatPut and amatPutCommented); comment, rowComments and
// indent go to text files only.
int amatPut(AmatOutput* out, AmatMatrix matrix);
int amatPutPad(AmatOutput* out, AmatMatrix matrix, char pad);
int amatPutCommented(AmatOutput* out, AmatMatrix matrix, const char* comment,
                     char* const* rowComments, int indent);
int amatPutDispatch(AmatOutput* out, AmatMatrix matrix, const char* comment,
                    char* const* rowComments, int indent, char pad);

// A file of one matrix, without class matrix, untransposed.
int amatPutFile(const char* fileName, int format, AmatMatrix matrix);
// A file with a class matrix and the items with their comments, in order.
int amatPutFileCommented(const char* fileName, int format, const char* className,
                         const char* version, const char* description, const AmatWriteItem* items,
                         int count);
