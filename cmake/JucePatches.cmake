# A few of JUCE 7.0.5's Linux behaviours cost the running program wake-ups it does not need, and a
# message-thread lock can be destroyed while the message thread still signals it (see the files included at the end). They are changed in
# copies: at configure time the installed module files named below are read, changed by exact text
# replacement, and written into the build folder, together with a copy of the module's unit that
# includes them instead of the installed ones (every other file still comes from the installed
# module). Configuring stops if an installed file does not hold the expected text: another JUCE
# version needs these looked at again.

set(VB_JUCE_PATCHED_DIR "${CMAKE_BINARY_DIR}/juce-patched")
set_property(GLOBAL PROPERTY VB_JUCE_PATCHED_MODULES "")

# vb_juce_read(<var> <module> <file>): the installed file's text, to be changed and written back
# with vb_juce_write_patched(<var>).
function(vb_juce_read var module file)
    set(path "${JUCE_MODULES_DIR}/${module}/${file}")
    file(READ "${path}" text)
    string(REPLACE "\r" "" text "${text}")
    set(${var} "${text}" PARENT_SCOPE)
    set(${var}_MODULE "${module}" PARENT_SCOPE)
    set(${var}_FILE "${file}" PARENT_SCOPE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
endfunction()

function(vb_replace_once var old new)
    string(FIND "${${var}}" "${old}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JucePatches: the installed ${${var}_MODULE}/${${var}_FILE} does not hold the expected text:\n${old}")
    endif()
    string(REPLACE "${old}" "${new}" result "${${var}}")
    set(${var} "${result}" PARENT_SCOPE)
endfunction()

# Written only when it changes, so that configuring again does not rebuild the module.
function(vb_write_if_changed path text)
    set(old "")
    if(EXISTS "${path}")
        file(READ "${path}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${path}" "${text}")
    endif()
endfunction()

function(vb_juce_write_patched var)
    set(module "${${var}_MODULE}")
    vb_write_if_changed("${VB_JUCE_PATCHED_DIR}/${module}/${${var}_FILE}" "${${var}}")
    set_property(GLOBAL APPEND PROPERTY VB_JUCE_PATCHED_FILES_${module} "${${var}_FILE}")
    get_property(modules GLOBAL PROPERTY VB_JUCE_PATCHED_MODULES)
    if(NOT module IN_LIST modules)
        set_property(GLOBAL APPEND PROPERTY VB_JUCE_PATCHED_MODULES "${module}")
    endif()
endfunction()

# vb_juce_swap_unit(<target> <installed unit> <copy>): the JUCE target compiles the copy instead.
function(vb_juce_swap_unit target installed copy)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FIND sources "${installed}" unit_at)
    if(unit_at EQUAL -1)
        message(FATAL_ERROR "JucePatches: ${target} does not list ${installed}")
    endif()
    list(REMOVE_AT sources ${unit_at})
    list(INSERT sources ${unit_at} "${copy}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

# Each changed module is compiled from a copy of its unit that includes the changed files from the
# build folder and everything else from the installed module.
function(vb_juce_compile_patched_modules)
    get_property(modules GLOBAL PROPERTY VB_JUCE_PATCHED_MODULES)
    foreach(module IN LISTS modules)
        set(installed "${JUCE_MODULES_DIR}/${module}")
        file(READ "${installed}/${module}.cpp" unit)
        string(REPLACE "#include \"" "#include \"${installed}/" unit "${unit}")
        set(unit_MODULE "${module}")
        set(unit_FILE "${module}.cpp")
        get_property(files GLOBAL PROPERTY VB_JUCE_PATCHED_FILES_${module})
        foreach(file IN LISTS files)
            vb_replace_once(unit "#include \"${installed}/${file}\"" "#include \"${file}\"")
        endforeach()
        vb_write_if_changed("${VB_JUCE_PATCHED_DIR}/${module}/${module}.cpp" "${unit}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${installed}/${module}.cpp")

        vb_juce_swap_unit(${module} "${installed}/${module}.cpp" "${VB_JUCE_PATCHED_DIR}/${module}/${module}.cpp")
    endforeach()
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake" "${CMAKE_CURRENT_LIST_DIR}/JuceLinuxWindow.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/JuceTimerBatches.cmake" "${CMAKE_CURRENT_LIST_DIR}/JucePointerPoll.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/JucePaintWalk.cmake" "${CMAKE_CURRENT_LIST_DIR}/JuceEventLoop.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/JuceMessageLock.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/JuceMidiEventSize.cmake" "${CMAKE_CURRENT_LIST_DIR}/JuceVst3MidiInput.cmake")

include("${CMAKE_CURRENT_LIST_DIR}/JuceLinuxWindow.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/JuceTimerBatches.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/JucePointerPoll.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/JucePaintWalk.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/JuceEventLoop.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/JuceMessageLock.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/JuceMidiEventSize.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/JuceVst3MidiInput.cmake")
vb_juce_compile_patched_modules()
