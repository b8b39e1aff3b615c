# The Windows program's zip (`scripts/package`, target `windows_zip`):
# build-windows/tokotoko-bell-<version>-windows-x64.zip holds one folder,
# tokotoko-bell-<version>/, with the program, the example lists in
# Shift-JIS (as Windows' own editors save them) and README.txt in UTF-8
# with a byte-order mark and CR LF line ends (Notepad reads it so on every
# Windows). Included by the build, it defines the target; run as a script
# (cmake -P), it makes the zip.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(TOKOTOKO_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/tokotoko-bell-${PROJECT_VERSION}-windows-x64.zip)
  set(inputs ${CMAKE_SOURCE_DIR}/examples/time.dat ${CMAKE_SOURCE_DIR}/examples/trans.dat
             ${CMAKE_SOURCE_DIR}/data/windows-readme.txt)
  add_custom_command(
    OUTPUT ${TOKOTOKO_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tokotoko-bell> -DSTRIP=${CMAKE_STRIP}
            -DFOLDER=${CMAKE_BINARY_DIR}/zip/tokotoko-bell-${PROJECT_VERSION} -DZIP=${TOKOTOKO_WINDOWS_ZIP}
            -DVERSION=${PROJECT_VERSION}
            "-DINPUTS=${inputs}" -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS tokotoko-bell ${inputs} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Packing ${TOKOTOKO_WINDOWS_ZIP}"
    VERBATIM)
  add_custom_target(windows_zip ALL DEPENDS ${TOKOTOKO_WINDOWS_ZIP})
  return()
endif()

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${STRIP} -o ${FOLDER}/tokotoko-bell.exe ${PROGRAM} COMMAND_ERROR_IS_FATAL ANY)
list(GET INPUTS 0 1 lists)
list(GET INPUTS 2 readme)
foreach(list IN LISTS lists)
  # A list the tree keeps in UTF-8 is converted; one already in Shift-JIS
  # (never valid UTF-8 once it holds a kana or a kanji) is taken as it is.
  get_filename_component(name ${list} NAME)
  execute_process(COMMAND iconv -f UTF-8 -t CP932 ${list} OUTPUT_FILE ${FOLDER}/${name}
                  RESULT_VARIABLE converted ERROR_QUIET)
  if(NOT converted EQUAL 0)
    file(COPY_FILE ${list} ${FOLDER}/${name})
  endif()
endforeach()
file(READ ${readme} text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 mark)
file(WRITE ${FOLDER}/README.txt "${mark}${text}")
get_filename_component(parent ${FOLDER} DIRECTORY)
get_filename_component(top ${FOLDER} NAME)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip --mtime=2026-01-01 ${top}
                WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
