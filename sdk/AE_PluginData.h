// Registration: the host enumerates a plug-in through this callback.
#pragma once
#include "A.h"

typedef void* PF_PluginDataPtr;
typedef A_Err (*PF_PluginDataCB)(PF_PluginDataPtr inPtr, const A_u_char* inNodeName, const A_u_char* inMatchName,
                                 const A_u_char* inCategoryName, const A_u_char* inEntryPointName, A_long inkind,
                                 A_long inApiVersionMajor, A_long inApiVersionMinor, A_long inReservedInfo);

// Four-character codes are stored with the first character in the most significant byte.
constexpr A_long PF_FourCC(const char (&code)[5])
{
    return (A_long)(((A_u_long)(A_u_char)code[0] << 24) | ((A_u_long)(A_u_char)code[1] << 16) |
                    ((A_u_long)(A_u_char)code[2] << 8) | (A_u_long)(A_u_char)code[3]);
}

constexpr A_long PF_AppID_PremierePro = PF_FourCC("PrMr");
constexpr A_long PF_Kind_Effect = PF_FourCC("eFKT");
