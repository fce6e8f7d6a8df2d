/*
 * Turns the stamp that the platform layer finds for a module into a UTC date and its hexadecimal
 * value.
 */
#include "framework/ModuleLinkTime.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/ModuleStamp.h"

namespace framework {

std::string GetModuleLinkTime(const void* address) {
  int64_t stamp = 0;
  if (!platform::FindModuleStamp(address, &stamp)) return std::string();
  const time_t time = time_t(stamp);
  tm utc{};
  char when[64];
  if (!gmtime_r(&time, &utc) || !asctime_r(&utc, when)) return std::string();
  // asctime's "Www Mmm dd hh:mm:ss yyyy\n": drop the weekday and the newline.
  char text[96];
  // A stamp of 0 would give "Jan  1 00:00:00 1970 GMT (00000000)".
  std::snprintf(text, sizeof text, "%.20s GMT (%08lx)", when + 4,
                static_cast<unsigned long>(uint32_t(stamp)));
  return text;
}

std::string GetProgramLinkTime() {
  return GetModuleLinkTime(platform::ProgramImageAddress());
}

}  // namespace framework
