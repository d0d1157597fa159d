/* Identifiers of the services the player registers at start-up, of the two services it takes
 * from system components, of the player itself and of text-feed viewer notifications. */
#ifndef VELMOR_SDK_SERVICEGUIDS_H
#define VELMOR_SDK_SERVICEGUIDS_H

#include "velmor/Abi.h"

#ifdef __cplusplus
namespace velmor {
#endif

/* Built-in services, all of type 'uniq' unless noted. */
/* "System Callback API" {57B7A1B6-700E-44FF-9CB0-70B92BAF3959} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_SYSTEM_CALLBACK_API, 0x57B7A1B6, 0x700E, 0x44FF, 0x9C, 0xB0, 0x70,
                     0xB9, 0x2B, 0xAF, 0x39, 0x59)
/* "Brume Config API" {AEFBF8BE-E0AA-4318-8CC1-4353410B64DC} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_CONFIG_API, 0xAEFBF8BE, 0xE0AA, 0x4318, 0x8C, 0xC1, 0x43, 0x53,
                     0x41, 0x0B, 0x64, 0xDC)
/* "Memory Manager" {000CF46E-4DF6-4A43-BBE7-40E7A3EA02ED} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_MEMORY_MANAGER, 0x000CF46E, 0x4DF6, 0x4A43, 0xBB, 0xE7, 0x40, 0xE7,
                     0xA3, 0xEA, 0x02, 0xED)
/* "Metadata API" {DFA89F63-995A-407B-8BC8-827900440727} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_METADATA_API, 0xDFA89F63, 0x995A, 0x407B, 0x8B, 0xC8, 0x82, 0x79,
                     0x00, 0x44, 0x07, 0x27)
/* "Application API" {23B96771-09D7-46D3-9AE2-20DCEA6C86EA} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_APPLICATION_API, 0x23B96771, 0x09D7, 0x46D3, 0x9A, 0xE2, 0x20,
                     0xDC, 0xEA, 0x6C, 0x86, 0xEA)
/* "zlib inflate" {8A4C0BAA-83D0-440E-BB59-A5C70A92EFFF} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_ZLIB_INFLATE, 0x8A4C0BAA, 0x83D0, 0x440E, 0xBB, 0x59, 0xA5, 0xC7,
                     0x0A, 0x92, 0xEF, 0xFF)
/* "Random Number API" {CB401CAB-CC10-48F7-ADB7-9D1D24B40E0C} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_RANDOM_NUMBER_API, 0xCB401CAB, 0xCC10, 0x48F7, 0xAD, 0xB7, 0x9D,
                     0x1D, 0x24, 0xB4, 0x0E, 0x0C)
/* "File Decode API" {9B4188F5-4295-48AB-B50C-F2B0BB56D242} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_FILE_DECODE_API, 0x9B4188F5, 0x4295, 0x48AB, 0xB5, 0x0C, 0xF2,
                     0xB0, 0xBB, 0x56, 0xD2, 0x42)
/* "Language API" {30AED4E5-EF10-4277-8D49-27AB5570E891} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_LANGUAGE_API, 0x30AED4E5, 0xEF10, 0x4277, 0x8D, 0x49, 0x27, 0xAB,
                     0x55, 0x70, 0xE8, 0x91)
/* "Album Art API" {AC4C4468-F91F-41F3-A5FA-E2B81DC6EB3A} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_ALBUM_ART_API, 0xAC4C4468, 0xF91F, 0x41F3, 0xA5, 0xFA, 0xE2, 0xB8,
                     0x1D, 0xC6, 0xEB, 0x3A)
/* "Video Text Feed", type 'txtf' {BD838BA9-1CE8-4F73-BBC0-58DA5168517F} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_VIDEO_TEXT_FEED, 0xBD838BA9, 0x1CE8, 0x4F73, 0xBB, 0xC0, 0x58,
                     0xDA, 0x51, 0x68, 0x51, 0x7F)
/* "Playlist Text Feed", type 'txtf' {87291C37-EC56-476B-B813-ED0F6F90C3B7} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_PLAYLIST_TEXT_FEED, 0x87291C37, 0xEC56, 0x476B, 0xB8, 0x13, 0xED,
                     0x0F, 0x6F, 0x90, 0xC3, 0xB7)

/* The configuration groups of the "Brume Config API" (its code 10). The playback group holds the
 * items "bits", "mono", "surround", "dither", "replaygain", "replaygain_preferred_only",
 * "replaygain_mode", "replaygain_source", "non_replaygain" (dB, a float item) and "priority". */
/* internet {E0C6EB44-28D4-4B96-AA84-5BE53C4BE509} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_CONFIG_INTERNET, 0xE0C6EB44, 0x28D4, 0x4B96, 0xAA, 0x84, 0x5B,
                     0xE5, 0x3C, 0x4B, 0xE5, 0x09)
/* playback {D3277EC9-297E-4BB1-AC40-DFB0604E4F2C} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_CONFIG_PLAYBACK, 0xD3277EC9, 0x297E, 0x4BB1, 0xAC, 0x40, 0xDF,
                     0xB0, 0x60, 0x4E, 0x4F, 0x2C)
/* video {F5B18020-65D9-435A-928E-42348BFDE798} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_CONFIG_VIDEO, 0xF5B18020, 0x65D9, 0x435A, 0x92, 0x8E, 0x42, 0x34,
                     0x8B, 0xFD, 0xE7, 0x98)

/* Services the player takes from system components when present. */
/* Title formatting {063CD9FD-57C1-4DA2-9A8F-15FFFA9ABF50} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_TITLE_FORMAT, 0x063CD9FD, 0x57C1, 0x4DA2, 0x9A, 0x8F, 0x15, 0xFF,
                     0xFA, 0x9A, 0xBF, 0x50)
/* Playlist manager {C5618774-7177-43AA-9906-933C9F40EBDC} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_PLAYLIST_MANAGER, 0xC5618774, 0x7177, 0x43AA, 0x99, 0x06, 0x93,
                     0x3C, 0x9F, 0x40, 0xEB, 0xDC)

/* The player itself (Application API code 40) {4BE592C7-6937-426A-A388-ACF0EBC88E93} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_APPLICATION, 0x4BE592C7, 0x6937, 0x426A, 0xA3, 0x88, 0xAC, 0xF0,
                     0xEB, 0xC8, 0x8E, 0x93)
/* Text-feed viewer notification {A04E3420-CBA1-4AE1-B3C0-8DE127D2B861} */
VELMOR_GUID_CONSTANT(VELMOR_GUID_FEED_VIEWER_NOTIFY, 0xA04E3420, 0xCBA1, 0x4AE1, 0xB3, 0xC0, 0x8D,
                     0xE1, 0x27, 0xD2, 0xB8, 0x61)

#ifdef __cplusplus
} /* namespace velmor */
#endif

#endif
