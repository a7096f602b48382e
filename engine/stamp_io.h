// The engine's stamp record and the file services' words are the same two words.
#pragma once

#include "engine/stamp.h"
#include "platform/dosfs/dos_time.h"

namespace zv {

inline FileStamp ToFileStamp(dosfs::DosStamp stamp) {
    return {stamp.time, stamp.date};
}
inline dosfs::DosStamp ToDosStamp(FileStamp stamp) {
    return {stamp.time, stamp.date};
}

}  // namespace zv
