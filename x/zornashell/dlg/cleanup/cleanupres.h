// Resource ids shared by the maintenance dialogs' code and their resource script.
#pragma once

#define IDS_TESSALY_CAPTION 146
#define IDS_DELETE_DONE 967
#define IDS_DELETE_PROGRESS 968
#define IDS_DELETE_SUMMARY 969
#define IDS_CACHE_COUNTING 963
#define IDS_CACHE_LARGE 964
#define IDS_CACHE_SMALL 965
#define IDS_CACHE_ASK_DELETE 966
#define IDS_CACHE_REMIND 962
#define IDS_CACHE_FOLDER_REFUSED 10201

// Pictures (RT_RCDATA, PNG).
#define IDR_CACHE_BACKGROUND 529
