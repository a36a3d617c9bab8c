# tintora_add_helper_bundle(<target> DIR <bundle folder> SOURCES <files...> LIBS <targets...>)
# A plug-in bundle laid out as the in-host bundle is: <DIR>/Contents/{Info.plist, MacOS/TintoraHelper},
# its code a module that exports nothing of what it links statically.
function(tintora_add_helper_bundle target)
    cmake_parse_arguments(ARG "" "DIR" "SOURCES;LIBS" ${ARGN})
    file(WRITE "${ARG_DIR}/Contents/Info.plist" [=[<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.veltrosa.tintorahelper</string>
	<key>CFBundleExecutable</key>
	<string>TintoraHelper</string>
	<key>CFBundleShortVersionString</key>
	<string>1.0</string>
	<key>NSPrincipalClass</key>
	<string>LoaderClass</string>
</dict>
</plist>
]=])
    add_library(${target} MODULE ${ARG_SOURCES} $<TARGET_OBJECTS:tintora_bundleentry>)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    set_target_properties(${target} PROPERTIES
        PREFIX "" SUFFIX "" OUTPUT_NAME TintoraHelper
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON AUTOMOC OFF
        LIBRARY_OUTPUT_DIRECTORY "${ARG_DIR}/Contents/MacOS")
    target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
endfunction()
