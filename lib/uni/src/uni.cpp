// Anchor of the uni library; its pieces live in their own files.
namespace uni {}
