// The global change editor: chosen fields of a template applied to the
// tagged areas, or to every area when none is tagged.
#pragma once

#include <cstdint>

// The template fields to apply, one bit each.
extern uint16_t globalMask;

namespace mask {
constexpr uint16_t Description = 1;
constexpr uint16_t ListHeader = 2;
constexpr uint16_t FbPath = 4;
constexpr uint16_t FilesPath = 8;
constexpr uint16_t ListAcs = 16;
constexpr uint16_t NamesAcs = 32;
constexpr uint16_t UploadAcs = 64;
constexpr uint16_t DownloadAcs = 128;
constexpr uint16_t SysopAcs = 256;
constexpr uint16_t ScanType = 512;
constexpr uint16_t ArchiveType = 1024;
constexpr uint16_t Flags = 2048;  // NoRatio, Visible and GifSpec together
constexpr uint16_t CdRomBit = 4096;
constexpr uint16_t CdLabel = 8192;  // only together with CdRomBit
}  // namespace mask

void GlobalChange();
void DrawGlobalFields();

// Copies the marked template fields (editRecord) into record i; a record
// to which nothing was copied is not written.
void ApplyGlobal(int32_t i);
