# Writes OUTPUT defining kOrbisVersion (VERSION) and kOrbisCommit (the
# commit of SOURCE_DIR, if git knows it). Run at every build; the file is
# rewritten only when its text changes, so an unchanged commit rebuilds
# nothing.
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                  --exclude=* OUTPUT_VARIABLE commit ERROR_QUIET RESULT_VARIABLE gitStatus
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT gitStatus EQUAL 0 OR NOT commit MATCHES "^[0-9a-f]+(-dirty)?$")
    set(commit "")
  endif()
endif()
string(CONCAT text
  "// Generated at build time by assets/version.cmake; do not edit.\n"
  "#include \"assets/version.h\"\n"
  "extern const char kOrbisVersion[] = \"${VERSION}\";\n"
  "extern const char kOrbisCommit[] = \"${commit}\";\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
