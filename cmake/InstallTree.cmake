# Lays out the installation tree below the install prefix (the installation root):
#   Home/vk/SetupX.dat   from the sample, ROOT naming the root; an existing file is kept
#   User/dm              the model and administration site (templates, entry definitions and
#                        registers without any site's record); an existing one is kept
#   Log/, tmp/           created when missing
# The programs themselves are installed into Home/vk by install(TARGETS). Nothing that an
# installation already holds is overwritten: its settings and sites are its data.
# SUITE_SAMPLE_DIR is set by the caller.

set(_root "${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${_root}")
  get_filename_component(_root "${_root}" ABSOLUTE)
endif()
set(_dest "$ENV{DESTDIR}${_root}")

function(_suite_note text)
  message(STATUS "${text}")
endfunction()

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
  string(REPLACE "\n" "\r\n" _text "${_text}")
  file(MAKE_DIRECTORY "${_dest}/Home/vk")
  file(WRITE "${_setup}" "${_text}")
  file(CHMOD "${_setup}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  _suite_note("Installing: ${_setup} (ROOT ${_root})")
endif()

# The model site, with the seven folders every site has.
set(_dm "${_dest}/User/dm")
if(EXISTS "${_dm}")
  _suite_note("Kept: ${_dm}")
else()
  file(MAKE_DIRECTORY "${_dest}/User")
  file(COPY "${SUITE_SAMPLE_DIR}/User/dm" DESTINATION "${_dest}/User" PATTERN ".keep" EXCLUDE)
  foreach(_sub Entry Data HTML Images LOG DB Doc)
    file(MAKE_DIRECTORY "${_dm}/${_sub}")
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

# Logs stay off until the operator creates Log/Log.Out; tmp/ takes the exchange files.
foreach(_dir Log tmp)
  if(EXISTS "${_dest}/${_dir}")
    _suite_note("Kept: ${_dest}/${_dir}")
  else()
    file(MAKE_DIRECTORY "${_dest}/${_dir}")
    _suite_note("Installing: ${_dest}/${_dir}")
  endif()
endforeach()
