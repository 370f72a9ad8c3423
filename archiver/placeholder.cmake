# Writes an empty placeholder file unless a real one is there.
if(NOT EXISTS "${FILE}")
  file(WRITE "${FILE}" "")
endif()
