// Font and desktop-bus libraries keep caches for the whole process and never
// free them; the leak checker is told to overlook those, and only those.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
