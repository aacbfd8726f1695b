# Lays out the installation tree below the install prefix (the installation root):
#   Home/vk/SetupX.dat   from the sample, ROOT naming the root, and a random value of its own for
#                        each password a new site gets; an existing file is kept
#   Home/vk/wcount       the access counter's host list conf/count.cfg and its Data folder
#   User/dm              the model and administration site (templates, entry definitions and
#                        registers without any site's record); an existing one is kept
#   Log/, tmp/           created when missing
# The programs themselves are installed into Home/vk by install(TARGETS). Nothing that an
# installation already holds is overwritten: its settings and sites are its data. What is made
# gets the modes set here, whatever the source's files have (an unpacked archive has the modes of
# its maker's umask): folders 0755 and files 0644, the registers that hold passwords 0640, and
# Log/ 0750 (the logs hold member data; the programs make each log 0640).
# SUITE_SAMPLE_DIR is set by the caller.

set(_root "${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${_root}")
  get_filename_component(_root "${_root}" ABSOLUTE)
endif()
set(_dest "$ENV{DESTDIR}${_root}")

function(_suite_note text)
  message(STATUS "${text}")
endfunction()

set(_file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(_dir_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# _suite_dir(PATH MODE...): the folder made (with its parents) and given the mode.
function(_suite_dir path)
  file(MAKE_DIRECTORY "${path}")
  file(CHMOD "${path}" PERMISSIONS ${ARGN})
endfunction()

# The document root and the CGI folder, which the programs' install makes with the installing
# user's umask: open to the web server's user. The root itself is the operator's; one that other
# users cannot enter is named.
foreach(_dir Home Home/vk)
  _suite_dir("${_dest}/${_dir}" ${_dir_mode})
endforeach()
execute_process(COMMAND stat -c %A "${_dest}" OUTPUT_VARIABLE _root_mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(_root_mode MATCHES "^d........-$")
  message(WARNING "${_dest} is closed to other users (${_root_mode}): the web server's user cannot "
                  "reach the sites; chmod 755 ${_dest}")
endif()

# The settings file: the sample's lines, ROOT pointing at this installation. It will hold the
# group and member passwords, so only its owner and group may read it.
set(_setup "${_dest}/Home/vk/SetupX.dat")
if(EXISTS "${_setup}")
  _suite_note("Kept: ${_setup}")
else()
  # file(READ) hands the lines over without their CR: they get CRLF again on the way out.
  file(READ "${SUITE_SAMPLE_DIR}/Home/vk/SetupX.dat" _text)
  string(REPLACE "\r" "" _text "${_text}")
  string(REGEX REPLACE "(^|\n)ROOT\t[^\n]*" "\\1ROOT\t${_root}" _text "${_text}")
  # The passwords that every new site gets: values of this installation's own, never the
  # defaults printed in the README (the settings tool creates no site while one holds them).
  foreach(_key GROUP_PASS MEMBER_PASS ADMIN_PASS MENU_GROUP_PASS INVITE_PASS)
    file(READ "/dev/urandom" _random LIMIT 9 HEX)
    string(APPEND _text "${_key}\t${_random}\n")
  endforeach()
  string(REPLACE "\n" "\r\n" _text "${_text}")
  # Written in a folder that only the installing user may enter, and moved into place with its
  # mode: at no time can another user read the passwords.
  set(_private "${_dest}/Home/vk/.SetupX.new")
  file(REMOVE_RECURSE "${_private}")
  file(MAKE_DIRECTORY "${_private}")
  file(CHMOD "${_private}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(WRITE "${_private}/SetupX.dat" "${_text}")
  file(CHMOD "${_private}/SetupX.dat" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  file(RENAME "${_private}/SetupX.dat" "${_setup}")
  file(REMOVE_RECURSE "${_private}")
  _suite_note("Installing: ${_setup} (ROOT ${_root})")
endif()

# The model site, with the seven folders every site has.
set(_dm "${_dest}/User/dm")
if(EXISTS "${_dm}")
  _suite_note("Kept: ${_dm}")
else()
  if(NOT EXISTS "${_dest}/User")
    _suite_dir("${_dest}/User" ${_dir_mode})
  endif()
  file(COPY "${SUITE_SAMPLE_DIR}/User/dm" DESTINATION "${_dest}/User"
       FILE_PERMISSIONS ${_file_mode} DIRECTORY_PERMISSIONS ${_dir_mode} PATTERN ".keep" EXCLUDE)
  foreach(_sub Entry Data HTML Images LOG DB Doc)
    _suite_dir("${_dm}/${_sub}" ${_dir_mode})
  endforeach()
  # The registers that will hold passwords are readable by owner and group only, as every
  # program of the suite leaves them.
  file(GLOB _secret "${_dm}/Data/MkSite.dat" "${_dm}/Data/Members.dat" "${_dm}/Data/NSDATA.dat"
       "${_dm}/Data/*NsData.dat" "${_dm}/Data/U-About.dat")
  foreach(_f ${_secret})
    file(CHMOD "${_f}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  endforeach()
  _suite_note("Installing: ${_dm}")
endif()

# The access counter: its host list and the folder of the sites' counts.
set(_count "${_dest}/Home/vk/wcount")
if(EXISTS "${_count}")
  _suite_note("Kept: ${_count}")
else()
  file(COPY "${SUITE_SAMPLE_DIR}/Home/vk/wcount" DESTINATION "${_dest}/Home/vk"
       FILE_PERMISSIONS ${_file_mode} DIRECTORY_PERMISSIONS ${_dir_mode} PATTERN ".keep" EXCLUDE)
  _suite_dir("${_count}/Data" ${_dir_mode})
  _suite_note("Installing: ${_count}")
endif()

# Logs stay off until the operator creates Log/Log.Out, and only the owner and group may enter
# Log/; tmp/ takes the exchange files.
foreach(_dir Log tmp)
  if(EXISTS "${_dest}/${_dir}")
    _suite_note("Kept: ${_dest}/${_dir}")
  else()
    if(_dir STREQUAL "Log")
      _suite_dir("${_dest}/${_dir}" OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
    else()
      _suite_dir("${_dest}/${_dir}" ${_dir_mode})
    endif()
    _suite_note("Installing: ${_dest}/${_dir}")
  endif()
endforeach()
