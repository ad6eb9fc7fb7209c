#pragma once
// The plug-in framework: one provider interface per kind, the registry the
// providers join at load time, and the wrapper the HAL sees.
#include <NSCam/MTypes.h>
#include <NSCam/NSPipelinePlugin/Selection.h>

#include <atomic>
#include <memory>
#include <vector>

namespace NSCam {
namespace NSPipelinePlugin {

template <class T>
class PipelinePlugin {
public:
    typedef typename T::Property Property;
    typedef typename T::Selection Selection;
    typedef typename T::Request Request;
    typedef typename T::ConfigParam ConfigParam;
    typedef typename T::RecommendedParam RecommendedParam;
    typedef std::shared_ptr<Request> RequestPtr;

    class RequestCallback {
    public:
        virtual ~RequestCallback() = default;
        // The request will not be processed.
        virtual void onAborted(RequestPtr request) = 0;
        virtual void onCompleted(RequestPtr request, MERROR status) = 0;
        virtual void onNextCapture(RequestPtr request) { (void)request; }
    };
    typedef std::shared_ptr<RequestCallback> RequestCallbackPtr;

    class IProvider {
    public:
        // The kind's records, for the providers' declarations.
        typedef typename PipelinePlugin::Property Property;
        typedef typename PipelinePlugin::Selection Selection;
        typedef typename PipelinePlugin::Request Request;
        typedef typename PipelinePlugin::RequestPtr RequestPtr;
        typedef typename PipelinePlugin::RequestCallback RequestCallback;
        typedef typename PipelinePlugin::RequestCallbackPtr RequestCallbackPtr;
        typedef typename PipelinePlugin::ConfigParam ConfigParam;
        typedef typename PipelinePlugin::RecommendedParam RecommendedParam;

        virtual const Property& property() = 0;
        virtual MERROR negotiate(Selection& sel) = 0;
        virtual MERROR negotiateUpdate(Selection& sel) { return (void)sel, android::OK; }
        virtual void init() = 0;
        virtual void config(const ConfigParam& param) { (void)param; }
        virtual MERROR queryRecommendedFrameSetting(RecommendedParam& param) {
            return (void)param, android::BAD_VALUE;
        }
        virtual MERROR process(RequestPtr request, RequestCallbackPtr callback = nullptr) = 0;
        virtual void abort(std::vector<RequestPtr>& requests) = 0;
        virtual void uninit() = 0;
        virtual ~IProvider() = default;
    };
    typedef std::shared_ptr<IProvider> IProviderPtr;
};

// Registry of provider factories of one kind, in registration order.
template <class T>
class PluginRegistry {
public:
    typedef typename PipelinePlugin<T>::IProviderPtr (*ProviderCreator)();
    static void addProvider(ProviderCreator creator);
    static const std::vector<ProviderCreator>& getProviders();
    // Host control: forgets every factory (the library registers again on load).
    static void clearProviders();
};

// The wrapper the HAL holds: counts init/uninit so that a provider shared by
// several pipeline nodes is initialised once, and forwards everything else.
template <class T, class Impl>
class Interceptor : public PipelinePlugin<T>::IProvider {
public:
    typedef PipelinePlugin<T> Plugin;

    explicit Interceptor(const char* name) : mImpl(), mName(name) { mInitCount = 0; }

    ~Interceptor() override {
        if (mInitCount >= 1) {
            mImpl.uninit();
            mInitCount = 0;
        }
    }

    const typename Plugin::Property& property() override { return mImpl.property(); }
    MERROR negotiate(typename Plugin::Selection& sel) override { return mImpl.negotiate(sel); }
    void init() override {
        if (mInitCount.fetch_add(1) == 0) mImpl.init();
    }
    void config(const typename Plugin::ConfigParam& param) override { mImpl.config(param); }
    MERROR process(typename Plugin::RequestPtr request,
                   typename Plugin::RequestCallbackPtr callback) override {
        // The by-value parameters are the wrapper's own copies: both stay alive
        // for the whole call, whatever the caller does with its pointers.
        return mImpl.process(request, callback);
    }
    void abort(std::vector<typename Plugin::RequestPtr>& requests) override { mImpl.abort(requests); }
    void uninit() override {
        if (mInitCount.fetch_sub(1) - 1 == 0) mImpl.uninit();
    }

    const char* getName() const { return mName; }
    MINT32 getInitCount() const { return mInitCount.load(); }
    Impl& impl() { return mImpl; }

private:
    Impl mImpl;
    const char* mName;
    std::atomic<MINT32> mInitCount;
};

}  // namespace NSPipelinePlugin
}  // namespace NSCam

#include <NSCam/NSPipelinePlugin/PipelinePluginType.h>
