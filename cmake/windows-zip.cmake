# The Windows program's zip (`scripts/package`, target `windows_zip`):
# build-windows/tokotoko-bell-<version>-windows-x64.zip holds one folder,
# tokotoko-bell-<version>/, with the program, the example lists in
# Shift-JIS (as Windows' own editors save them) and README.txt in UTF-8
# with a byte-order mark and CR LF line ends (Notepad reads it so on every
# Windows). Included by the build, it defines the target; run as a script
# (cmake -P), it makes the zip. The same commit makes the same bytes: the
# members in the order of their names, each with the time of the last
# commit (SOURCE_DATE_EPOCH when it is set), and the program's header
# without a time.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(TOKOTOKO_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/tokotoko-bell-${PROJECT_VERSION}-windows-x64.zip)
  set(inputs ${CMAKE_SOURCE_DIR}/examples/time.dat ${CMAKE_SOURCE_DIR}/examples/trans.dat
             ${CMAKE_SOURCE_DIR}/data/windows-readme.txt)
  # The members' time is the last commit's: a new commit (HEAD's log
  # grows) packs the zip again.
  set(commit_log)
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --absolute-git-dir OUTPUT_VARIABLE git_dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_git)
  if(no_git EQUAL 0 AND EXISTS ${git_dir}/logs/HEAD)
    set(commit_log ${git_dir}/logs/HEAD)
  endif()
  add_custom_command(
    OUTPUT ${TOKOTOKO_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tokotoko-bell> -DSTRIP=${CMAKE_STRIP}
            -DFOLDER=${CMAKE_BINARY_DIR}/zip/tokotoko-bell-${PROJECT_VERSION} -DZIP=${TOKOTOKO_WINDOWS_ZIP}
            -DVERSION=${PROJECT_VERSION} -DSOURCE=${CMAKE_SOURCE_DIR}
            "-DINPUTS=${inputs}" -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS tokotoko-bell ${inputs} ${commit_log} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Packing ${TOKOTOKO_WINDOWS_ZIP}"
    VERBATIM)
  add_custom_target(windows_zip ALL DEPENDS ${TOKOTOKO_WINDOWS_ZIP})
  return()
endif()

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
# strip writes SOURCE_DATE_EPOCH into the program's header, or the time:
# zero, as the linker left it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${STRIP} -o ${FOLDER}/tokotoko-bell.exe ${PROGRAM}
                COMMAND_ERROR_IS_FATAL ANY)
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
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
file(GLOB members RELATIVE ${parent} ${FOLDER}/*)
list(SORT members)
# Info-ZIP's zip, without its extra fields (-X: owners, and access and
# change times, which no one sets), with the times in UTC.
execute_process(COMMAND touch -d @$ENV{SOURCE_DATE_EPOCH} ${members} WORKING_DIRECTORY ${parent}
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -D ${ZIP} ${members}
                WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
