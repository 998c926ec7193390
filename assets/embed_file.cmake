# Turns INPUT into a C++ source defining `extern const unsigned char SYMBOL[]`
# and `extern const unsigned SYMBOLSize`, so the program carries the file's bytes.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT} at build time; do not edit.\n"
  "#include \"assets/embedded_mesh.h\"\n"
  "extern const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
  "extern const unsigned ${SYMBOL}Size = ${byteCount};\n")
