# Shared settings for every target of ours: strict warnings and, when asked, sanitizers.

if(ORVENNA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Records are built with designated initializers that name only the fields they set;
# g++ 12 would warn about every field left to its default.
function(orvenna_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# orvenna_library(<name> SOURCES ... LIBS ...): a static library whose headers are
# included relative to app/ ("features/menu/domain/menu_item.h").
function(orvenna_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    orvenna_warnings(${name})
endfunction()

# orvenna_domain_library(<name> SOURCES ... LIBS ... [HEADERS folders...]): a static library of records and
# pure rules that the server links as well as the program. It links Qt Core, orvenna_core
# and other domain libraries only, and it includes through a folder that holds nothing but
# domain and core headers, so reaching for data, application or backend-client code fails
# to compile instead of quietly pulling the client stack into the server. HEADERS names
# the folders under app/ it shows; by default the feature's domain/ folder.
set(ORVENNA_DOMAIN_INCLUDE ${PROJECT_BINARY_DIR}/domain_include)

# Makes app/<folder> visible to domain code under its usual name.
function(orvenna_domain_headers folder)
    get_filename_component(parent ${ORVENNA_DOMAIN_INCLUDE}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/app/${folder} ${ORVENNA_DOMAIN_INCLUDE}/${folder} SYMBOLIC)
endfunction()

function(orvenna_domain_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;HEADERS" ${ARGN})
    foreach(lib IN LISTS ARG_LIBS)
        if(NOT lib MATCHES "^(Qt6::Core|orvenna_core|orvenna_[a-z]+_domain)$")
            message(FATAL_ERROR "${name} may link Qt6::Core, orvenna_core and domain libraries only, not ${lib}")
        endif()
    endforeach()
    if(NOT ARG_HEADERS)
        file(RELATIVE_PATH ARG_HEADERS ${PROJECT_SOURCE_DIR}/app ${CMAKE_CURRENT_SOURCE_DIR}/domain)
    endif()
    foreach(folder IN LISTS ARG_HEADERS)
        orvenna_domain_headers(${folder})
    endforeach()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${ORVENNA_DOMAIN_INCLUDE})
    target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    orvenna_warnings(${name})
endfunction()

# orvenna_test(<name> SOURCES ... LIBS ... LABEL <label> [LAUNCHER command...]): a Qt Test
# executable registered with CTest, run through LAUNCHER when one is given.
function(orvenna_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS;LAUNCHER" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    orvenna_warnings(${name})
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# QML files kept in a qml/ folder are placed at their module's root, where they see the
# module's C++ types without importing it.
function(orvenna_qml_files_at_module_root)
    foreach(file IN LISTS ARGN)
        get_filename_component(bare ${file} NAME)
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${bare})
    endforeach()
endfunction()

# orvenna_qml_module(<name> URI <uri> SOURCES ... QML_FILES ... LIBS ...): a static library
# carrying one QML module, its QML compiled ahead of time unless ORVENNA_QML_CACHEGEN is off.
# There is no plugin: the module is listed for orvenna_qml_registrations, which makes
# the program's one call that registers every module's types.
function(orvenna_qml_module name)
    cmake_parse_arguments(ARG "" "URI" "SOURCES;QML_FILES;LIBS" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY ORVENNA_QML_MODULES ${ARG_URI})
    qt_add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    # The generated type registrations include the headers by their bare names.
    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR}/${source} DIRECTORY)
        target_include_directories(${name} PRIVATE ${folder})
    endforeach()
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} Qt6::Qml Qt6::Quick)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    orvenna_warnings(${name})
    orvenna_qml_files_at_module_root(${ARG_QML_FILES})
    # Every module's qmldir under one import folder of the build, where qmllint finds them.
    string(REPLACE "." "/" target_path ${ARG_URI})
    set(cachegen)
    if(NOT ORVENNA_QML_CACHEGEN)
        set(cachegen NO_CACHEGEN)
    endif()
    qt_add_qml_module(${name}
        URI ${ARG_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt/qml
        OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${target_path}
        NO_PLUGIN
        ${cachegen}
        QML_FILES ${ARG_QML_FILES})
endfunction()

# orvenna_qml_registrations(<target> <extra uri>...): adds to <target> the function
# orvenna::registerQmlModules() (shell/qml_modules.h), generated to call
# qml_register_types_<uri with dots as underscores>() for every module made with
# orvenna_qml_module so far and for the extra ones.
function(orvenna_qml_registrations target)
    get_property(uris GLOBAL PROPERTY ORVENNA_QML_MODULES)
    list(APPEND uris ${ARGN})
    set(declarations "")
    set(calls "")
    foreach(uri IN LISTS uris)
        string(REPLACE "." "_" function qml_register_types_${uri})
        string(APPEND declarations "void ${function}();\n")
        string(APPEND calls "    ${function}();\n")
    endforeach()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/qml_modules.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Made by the build from its QML modules.\n#include \"shell/qml_modules.h\"\n\n${declarations}\nvoid orvenna::registerQmlModules()\n{\n${calls}}\n")
    target_sources(${target} PRIVATE ${source})
endfunction()
