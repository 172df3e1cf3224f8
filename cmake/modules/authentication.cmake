# Device-owner authentication over PAM, the user-presence authenticator and the hidden-item session.
pkg_check_modules(VANTO_PAM REQUIRED IMPORTED_TARGET pam)

vanto_library(vanto_platform_auth
  SOURCES
    platform/authentication/SecureWipe.cpp
    platform/authentication/PasswordDialog.cpp
    platform/authentication/PamAuthenticationContext.cpp
  DEPS vanto_base Qt6::Widgets PkgConfig::VANTO_PAM)

vanto_library(vanto_user_presence
  SOURCES
    app/Services/hiddenitems/HiddenItemError.cpp
    app/Services/hiddenitems/AuthenticationFailure.cpp
    app/Services/hiddenitems/SystemUserPresenceAuthenticator.cpp
  DEPS vanto_platform_auth vanto_history_model vanto_base)

vanto_library(vanto_hidden_items
  SOURCES
    app/Services/hiddenitems/HiddenItemSecurityManager.cpp
  DEPS vanto_user_presence vanto_base)

# A scripted authenticator for the tests of every module that prompts.
vanto_library(vanto_user_presence_fake
  SOURCES
    tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.cpp
  DEPS vanto_user_presence vanto_fakes)

vanto_test(user_presence_tests
  SOURCES
    tests/app/Services/hiddenitems/SystemUserPresenceAuthenticatorTest.cpp
    tests/app/Services/hiddenitems/HiddenItemSecurityManagerTest.cpp
  LABELS unit
  DEPS vanto_hidden_items vanto_user_presence_fake)

vanto_test(password_dialog_tests
  SOURCES
    tests/platform/authentication/PasswordDialogTest.cpp
    tests/platform/authentication/SecureWipeTest.cpp
  LABELS widgets
  DEPS vanto_platform_auth)

# PAM for real, against pam_wrapper's matrix module: no account of the machine is consulted.
find_library(VANTO_PAM_WRAPPER_LIBRARY pam_wrapper)
find_file(VANTO_PAM_MATRIX_MODULE pam_matrix.so PATH_SUFFIXES pam_wrapper
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib)
if(VANTO_BUILD_TESTS AND NOT (VANTO_PAM_WRAPPER_LIBRARY AND VANTO_PAM_MATRIX_MODULE))
  # The pam label must not pass by running nothing.
  message(FATAL_ERROR "The PAM tests need pam_wrapper (libpam_wrapper.so and its pam_matrix.so module); "
                      "install the Debian package libpam-wrapper (scripts/deps.sh does), or configure with "
                      "-DVANTO_BUILD_TESTS=OFF.")
endif()
if(VANTO_PAM_WRAPPER_LIBRARY AND VANTO_PAM_MATRIX_MODULE)
  vanto_test(pam_authentication_tests
    SOURCES
      tests/platform/authentication/PamAuthenticationContextTest.cpp
    LABELS pam
    MAIN gui
    DEPS vanto_platform_auth
    ENVIRONMENT
      "LD_PRELOAD=${VANTO_PAM_WRAPPER_LIBRARY}"
      "PAM_WRAPPER=1"
      "PAM_WRAPPER_DISABLE_DEEPBIND=1"
      # pam_wrapper 1.1.4 reads the sanitizer switch under this name.
      "UID_WRAPPER_DISABLE_DEEPBIND=1"
      "VANTO_PAM_MATRIX_MODULE=${VANTO_PAM_MATRIX_MODULE}"
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:verify_asan_link_order=0")
endif()
