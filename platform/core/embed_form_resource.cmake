# Run with -DINPUT=<form file> -DOUTPUT=<source> -DNAME=<resource name>:
# writes a source file that registers the file's text as a form resource.
file(READ ${INPUT} text)
string(FIND "${text}" ")hpform\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the text that ends the embedded string")
endif()
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}; edit that file instead.\n"
  "#include \"platform/core/embedded_resources.h\"\n\n"
  "namespace {\n"
  "const platform::FormResourceRegistration kForm(\"${NAME}\", R\"hpform(${text})hpform\");\n"
  "}  // namespace\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
