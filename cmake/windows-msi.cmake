# The Windows program's installer (`scripts/package`, target `windows_msi`):
# build-windows/tokotoko-bell-<version>-windows-x64.msi, made by wixl from
# data/tokotoko-bell.wxs and the files of the zip's folder. Included by the
# build, it defines the target; run as a script (cmake -P, with VERSION,
# FOLDER, ICON and MSI), it makes the installer, as the Windows tests do
# for an upgrade. Its product code follows from the version: a version is
# one product, and the next one upgrades it.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  find_program(TOKOTOKO_WIXL wixl REQUIRED)
  set(TOKOTOKO_WINDOWS_MSI ${CMAKE_BINARY_DIR}/tokotoko-bell-${PROJECT_VERSION}-windows-x64.msi)
  add_custom_command(
    OUTPUT ${TOKOTOKO_WINDOWS_MSI}
    COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DFOLDER=${CMAKE_BINARY_DIR}/zip/tokotoko-bell-${PROJECT_VERSION}
            -DICON=${CMAKE_SOURCE_DIR}/forms/mainicon.ico -DMSI=${TOKOTOKO_WINDOWS_MSI} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${TOKOTOKO_WINDOWS_ZIP} ${CMAKE_SOURCE_DIR}/data/tokotoko-bell.wxs ${CMAKE_SOURCE_DIR}/forms/mainicon.ico
            ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Building ${TOKOTOKO_WINDOWS_MSI}"
    VERBATIM)
  add_custom_target(windows_msi ALL DEPENDS ${TOKOTOKO_WINDOWS_MSI})
  return()
endif()

string(UUID product NAMESPACE 6674C421-947F-47A2-86A3-61211F12C909 NAME "tokotoko-bell ${VERSION}" TYPE SHA1 UPPER)
get_filename_component(wxs ${CMAKE_CURRENT_LIST_DIR}/../data/tokotoko-bell.wxs ABSOLUTE)
# wixl takes the files from its working folder.
set(files ${MSI}.files)
file(REMOVE_RECURSE ${files})
file(COPY ${FOLDER}/ DESTINATION ${files})
file(COPY_FILE ${ICON} ${files}/tokotoko-bell.ico)
file(REMOVE ${MSI})
execute_process(COMMAND wixl -a x64 -D Version=${VERSION} -D ProductCode=${product} -o ${MSI} ${wxs}
                WORKING_DIRECTORY ${files} COMMAND_ERROR_IS_FATAL ANY)
# What wixl cannot write: the lists' components permanent (16) and never
# overwritten (128); the program's Japanese names, in the Japanese code
# page.
file(WRITE ${files}/_ForceCodepage.idt "\r\n\r\n932\t_ForceCodepage\r\n")
execute_process(COMMAND msibuild ${MSI} -i ${files}/_ForceCodepage.idt -q
                        "UPDATE `Component` SET `Attributes` = 144 WHERE `Component` = 'TimeList' OR `Component` = 'TransList'"
                        "UPDATE `Shortcut` SET `Name` = 'とことこべる', `Description` = '乗るバスや電車の時刻が近づくと知らせます'"
                        "UPDATE `Property` SET `Value` = 'とことこべる' WHERE `Property` = 'ProductName'"
                        "UPDATE `Property` SET `Value` = 'とことこ開発班' WHERE `Property` = 'Manufacturer'"
                        "UPDATE `Feature` SET `Title` = 'サインイン時に起動' WHERE `Feature` = 'Startup'"
                        "UPDATE `Feature` SET `Title` = 'とことこべる' WHERE `Feature` = 'Main'"
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${files})
