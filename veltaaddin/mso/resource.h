// Resource ids of veltaaddin.dll.
#pragma once

#define IDR_CONNECT 101             // REGISTRY: the registration script of the Connect class
#define IDS_RIBBON_XML 102          // the ribbon definition (customUI)
#define IDS_SAVE_TITLE 103          // title of the service's save dialog
#define IDS_OPEN_TITLE 104          // title of the service's open dialog
#define IDS_CLOSE_QUESTION 105      // follows the quoted document name in the close question
#define IDS_DIALOG_UNAVAILABLE 106  // the service's dialogs cannot be shown; the host's are used
#define IDS_ADDIN_CAPTION 107       // caption of the add-in's own message
