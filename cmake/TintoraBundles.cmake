# tintora_add_plugin_bundle(<target> DIR <bundle folder> NAME <executable> IDENTIFIER <id>
#                           [PRINCIPAL_CLASS <class>] SOURCES <files...> LIBS <targets...>)
# A plug-in bundle folder <DIR>/Contents/{Info.plist, MacOS/<NAME>} whose code is a module that
# exports nothing of what it links statically.
function(tintora_add_plugin_bundle target)
    cmake_parse_arguments(ARG "" "DIR;NAME;IDENTIFIER;PRINCIPAL_CLASS" "SOURCES;LIBS" ${ARGN})
    set(principal "")
    if(ARG_PRINCIPAL_CLASS)
        set(principal "\t<key>NSPrincipalClass</key>\n\t<string>${ARG_PRINCIPAL_CLASS}</string>\n")
    endif()
    file(WRITE "${ARG_DIR}/Contents/Info.plist" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
	<key>CFBundleIdentifier</key>
	<string>${ARG_IDENTIFIER}</string>
	<key>CFBundleExecutable</key>
	<string>${ARG_NAME}</string>
	<key>CFBundleShortVersionString</key>
	<string>1.0</string>
${principal}</dict>
</plist>
")
    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    set_target_properties(${target} PROPERTIES
        PREFIX "" SUFFIX "" OUTPUT_NAME ${ARG_NAME}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON AUTOMOC OFF
        LIBRARY_OUTPUT_DIRECTORY "${ARG_DIR}/Contents/MacOS")
    target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
endfunction()

# tintora_add_helper_bundle(<target> DIR <bundle folder> SOURCES <files...> LIBS <targets...>)
# The in-host bundle's layout, <DIR>/Contents/{Info.plist, MacOS/TintoraHelper}, with the entry trigger.
function(tintora_add_helper_bundle target)
    cmake_parse_arguments(ARG "" "DIR" "SOURCES;LIBS" ${ARGN})
    tintora_add_plugin_bundle(${target} DIR "${ARG_DIR}" NAME TintoraHelper IDENTIFIER com.veltrosa.tintorahelper
        PRINCIPAL_CLASS LoaderClass
        SOURCES ${ARG_SOURCES} $<TARGET_OBJECTS:tintora_bundleentry> LIBS ${ARG_LIBS})
endfunction()
