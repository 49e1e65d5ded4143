// The OpenGL entry points the driver uses, loaded at device creation through SDL_GL_GetProcAddress so
// that no GL library is linked. One list feeds the declarations and the loader.
#pragma once

#include <GL/glcorearb.h>

#define ZV_GL_FUNCTIONS(X)                                                   \
    X(PFNGLGETSTRINGPROC, glGetString)                                       \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                   \
    X(PFNGLGETERRORPROC, glGetError)                                         \
    X(PFNGLENABLEPROC, glEnable)                                             \
    X(PFNGLDISABLEPROC, glDisable)                                           \
    X(PFNGLCLIPCONTROLPROC, glClipControl)                                   \
    X(PFNGLVIEWPORTINDEXEDFPROC, glViewportIndexedf)                         \
    X(PFNGLDEPTHRANGEINDEXEDPROC, glDepthRangeIndexed)                       \
    X(PFNGLSCISSORINDEXEDPROC, glScissorIndexed)                             \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                   \
    X(PFNGLCREATETEXTURESPROC, glCreateTextures)                             \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                             \
    X(PFNGLTEXTURESTORAGE2DPROC, glTextureStorage2D)                         \
    X(PFNGLTEXTURESTORAGE2DMULTISAMPLEPROC, glTextureStorage2DMultisample)   \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                   \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                     \
    X(PFNGLGETTEXTURELEVELPARAMETERIVPROC, glGetTextureLevelParameteriv)     \
    X(PFNGLTEXTURESUBIMAGE2DPROC, glTextureSubImage2D)                       \
    X(PFNGLCOMPRESSEDTEXTURESUBIMAGE2DPROC, glCompressedTextureSubImage2D)   \
    X(PFNGLGETTEXTURESUBIMAGEPROC, glGetTextureSubImage)                     \
    X(PFNGLGETCOMPRESSEDTEXTURESUBIMAGEPROC, glGetCompressedTextureSubImage) \
    X(PFNGLTEXTUREPARAMETERIPROC, glTextureParameteri)                       \
    X(PFNGLTEXTUREPARAMETERIVPROC, glTextureParameteriv)                     \
    X(PFNGLTEXTUREVIEWPROC, glTextureView)                                   \
    X(PFNGLBINDTEXTUREUNITPROC, glBindTextureUnit)                           \
    X(PFNGLCREATEBUFFERSPROC, glCreateBuffers)                               \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                               \
    X(PFNGLNAMEDBUFFERSTORAGEPROC, glNamedBufferStorage)                     \
    X(PFNGLNAMEDBUFFERSUBDATAPROC, glNamedBufferSubData)                     \
    X(PFNGLGETNAMEDBUFFERSUBDATAPROC, glGetNamedBufferSubData)               \
    X(PFNGLMAPNAMEDBUFFERRANGEPROC, glMapNamedBufferRange)                   \
    X(PFNGLUNMAPNAMEDBUFFERPROC, glUnmapNamedBuffer)                         \
    X(PFNGLCOPYNAMEDBUFFERSUBDATAPROC, glCopyNamedBufferSubData)             \
    X(PFNGLBINDBUFFERBASEPROC, glBindBufferBase)                             \
    X(PFNGLCREATEFRAMEBUFFERSPROC, glCreateFramebuffers)                     \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                     \
    X(PFNGLNAMEDFRAMEBUFFERTEXTUREPROC, glNamedFramebufferTexture)           \
    X(PFNGLNAMEDFRAMEBUFFERDRAWBUFFERSPROC, glNamedFramebufferDrawBuffers)   \
    X(PFNGLNAMEDFRAMEBUFFERREADBUFFERPROC, glNamedFramebufferReadBuffer)     \
    X(PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC, glCheckNamedFramebufferStatus)   \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                           \
    X(PFNGLBLITNAMEDFRAMEBUFFERPROC, glBlitNamedFramebuffer)                 \
    X(PFNGLCLEARNAMEDFRAMEBUFFERFVPROC, glClearNamedFramebufferfv)           \
    X(PFNGLCLEARNAMEDFRAMEBUFFERFIPROC, glClearNamedFramebufferfi)           \
    X(PFNGLCLEARNAMEDFRAMEBUFFERIVPROC, glClearNamedFramebufferiv)           \
    X(PFNGLCREATESHADERPROGRAMVPROC, glCreateShaderProgramv)                 \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                 \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                       \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                               \
    X(PFNGLCREATEPROGRAMPIPELINESPROC, glCreateProgramPipelines)             \
    X(PFNGLDELETEPROGRAMPIPELINESPROC, glDeleteProgramPipelines)             \
    X(PFNGLUSEPROGRAMSTAGESPROC, glUseProgramStages)                         \
    X(PFNGLBINDPROGRAMPIPELINEPROC, glBindProgramPipeline)                   \
    X(PFNGLGETPROGRAMINTERFACEIVPROC, glGetProgramInterfaceiv)               \
    X(PFNGLGETPROGRAMRESOURCEIVPROC, glGetProgramResourceiv)                 \
    X(PFNGLGETPROGRAMRESOURCENAMEPROC, glGetProgramResourceName)             \
    X(PFNGLCREATEVERTEXARRAYSPROC, glCreateVertexArrays)                     \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                     \
    X(PFNGLENABLEVERTEXARRAYATTRIBPROC, glEnableVertexArrayAttrib)           \
    X(PFNGLVERTEXARRAYATTRIBFORMATPROC, glVertexArrayAttribFormat)           \
    X(PFNGLVERTEXARRAYATTRIBIFORMATPROC, glVertexArrayAttribIFormat)         \
    X(PFNGLVERTEXARRAYATTRIBBINDINGPROC, glVertexArrayAttribBinding)         \
    X(PFNGLVERTEXARRAYBINDINGDIVISORPROC, glVertexArrayBindingDivisor)       \
    X(PFNGLVERTEXARRAYVERTEXBUFFERPROC, glVertexArrayVertexBuffer)           \
    X(PFNGLVERTEXARRAYELEMENTBUFFERPROC, glVertexArrayElementBuffer)         \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                           \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                     \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)             \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)               \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                       \
    X(PFNGLBLENDCOLORPROC, glBlendColor)                                     \
    X(PFNGLCOLORMASKPROC, glColorMask)                                       \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                       \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                       \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate)                   \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)                       \
    X(PFNGLSTENCILMASKPROC, glStencilMask)                                   \
    X(PFNGLPOLYGONMODEPROC, glPolygonMode)                                   \
    X(PFNGLCULLFACEPROC, glCullFace)                                         \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                       \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                               \
    X(PFNGLSAMPLEMASKIPROC, glSampleMaski)                                   \
    X(PFNGLCREATESAMPLERSPROC, glCreateSamplers)                             \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                             \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                       \
    X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)                       \
    X(PFNGLSAMPLERPARAMETERFVPROC, glSamplerParameterfv)                     \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                   \
    X(PFNGLCOPYIMAGESUBDATAPROC, glCopyImageSubData)                         \
    X(PFNGLFLUSHPROC, glFlush)                                               \
    X(PFNGLGENQUERIESPROC, glGenQueries)                                     \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                               \
    X(PFNGLBEGINQUERYPROC, glBeginQuery)                                     \
    X(PFNGLENDQUERYPROC, glEndQuery)                                         \
    X(PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v)                   \
    X(PFNGLFINISHPROC, glFinish)                                             \
    X(PFNGLFENCESYNCPROC, glFenceSync)                                       \
    X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                             \
    X(PFNGLDELETESYNCPROC, glDeleteSync)                                     \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                   \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                     \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                     \
    X(PFNGLCLEARPROC, glClear)                                               \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                     \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                 \
    X(PFNGLGETNAMEDFRAMEBUFFERATTACHMENTPARAMETERIVPROC, glGetNamedFramebufferAttachmentParameteriv) \
    X(PFNGLCLEARBUFFERFVPROC, glClearBufferfv)                               \
    X(PFNGLCLEARBUFFERFIPROC, glClearBufferfi)                               \
    X(PFNGLCLEARBUFFERIVPROC, glClearBufferiv)                               \
    X(PFNGLGETINTERNALFORMATIVPROC, glGetInternalformativ)

namespace zvgl {
#define ZV_GL_DECLARE(type, name) extern type name;
ZV_GL_FUNCTIONS(ZV_GL_DECLARE)
#undef ZV_GL_DECLARE

// Loads every entry point; the name of the first missing one in *missing otherwise.
bool Load(const char** missing);
}  // namespace zvgl
